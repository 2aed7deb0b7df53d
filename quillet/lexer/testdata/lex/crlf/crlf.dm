/obj
	var/x = "a
b"
#warn crlf
// comment
y
