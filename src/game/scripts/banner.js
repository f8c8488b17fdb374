/*
 * tiku: the game bundle. Published script libraries (their licences are in
 * licenses/ of the source tree), the scene framework and the game, joined
 * into one script at build time.
 */
