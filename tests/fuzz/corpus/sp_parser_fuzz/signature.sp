lang "été"
next 1
last 2