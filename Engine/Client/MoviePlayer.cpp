/*
 * Holds the one movie-player pointer, null until start-up stores a player.
 */
#include "Engine/Client/MoviePlayer.h"

FMoviePlayer* GMoviePlayer = nullptr;
