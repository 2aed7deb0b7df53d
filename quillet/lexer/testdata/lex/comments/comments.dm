/* plain /* nested */ still */ a
/** block doc */
/*! enclosing */
/**/ /*!*/
/// line doc
//! enclosing line
///
//// four
b // trailing
// one backslash \
swallowed
// two backslashes \\
c
