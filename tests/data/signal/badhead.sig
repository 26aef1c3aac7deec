AMP:not a number
B     2.0
title
1.0
