"plain" "esc \" quote" "a[list[1]]b" "x[y]z[w]v"
{"block
string""}
"joined \
      here"
"multi
line"
@(END)raw END@{curly{ @{"a"} @#hash#
