/* A library that exports one name beside the C interface's, so that the
 * export table check has a stray to find. */
int vyx_fixture_answer(void) { return 42; }
int StrayName(void) { return 7; }
