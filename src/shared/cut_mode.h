// CutMode — where the slideshow changes photo: at even times, or on the song's beats. The
// export record holds the user's choice and the slideshow's cut plan follows it.
#pragma once

enum class CutMode { Even, Beat };
