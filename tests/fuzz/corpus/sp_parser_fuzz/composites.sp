base { speed 2 size (1, 1) }
fast : base { speed 4 }
inner : fast/none { }
