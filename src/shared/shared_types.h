// The app's shared enums. Numeric values are part of stored settings and user data.
#pragma once

enum class CanvasMode { P = 0, S = 1, L = 2 };
enum class VideoResolution { SD = 0, HD = 1, FULLHD = 2 };
enum class ADSPlatform { N = 0, G = 1, F = 2 };
enum class AudioState { Loading = 0, Loaded = 1 };
enum class ImageStatus { Loading = 0, Loaded = 1 };
enum class FileStatus { NONE = 0, LOADING = 1, ERROR = 2, READY = 3 };
enum class Axis { XYZ = 0, x = 1, y = 2, z = 3 };
enum class RotationType { BySpeed = 0, Inherent = 1 };
