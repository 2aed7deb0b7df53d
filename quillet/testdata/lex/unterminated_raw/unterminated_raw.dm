a @xabc
