A     1.0
B     2.0
title
1.0
2.0

3.0

