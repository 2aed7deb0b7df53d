#pragma multiple
/multi
