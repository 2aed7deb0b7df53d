/obj/machine {
	var/power = 0;
	proc/process(delta) {
		if (!power) { return; } else if (power > 10) { power = 10; };
		for (var/i = 0; i < 3; i++) { tick(i); }
		for (var/j = 0, j < 3, j++) tick(j);
		for (;;) { if (done()) break; }
		for () { sleep(1); continue; }
		for (var/obj/item/I as obj in contents) { I.loc = null; }
		switch (power) { if (1, 2) { power++; } if (3 to 9) power--; else { power = 0; } }
		try { risky(); } catch (/exception/bad, /exception/worse) { recover(); }
		var/a = 1, b = 2, c;
		CRASH("[a][b][c]");
	}
	verb/inspect() {
		set name = "Inspect"; set src in view();
		goto done;
		done: usr << "It hums.";
		del(src);
	}
}
