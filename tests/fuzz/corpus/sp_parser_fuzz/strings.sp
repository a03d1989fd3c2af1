// title texts
title "Quillent"
hint "press\tfire\n"
/* block
 comment */
