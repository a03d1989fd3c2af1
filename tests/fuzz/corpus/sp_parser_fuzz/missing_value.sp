name
 }
