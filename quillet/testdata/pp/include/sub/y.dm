/y
