"café" /// doc é
"dÃ©jÃ "
