/* Smallest Windows program: no C runtime, returns 0. */
int start(void) { return 0; }
