/top
