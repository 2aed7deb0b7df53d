/b
