a:b a :b a: b a::b x?y:z (a):b
