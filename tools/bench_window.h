// The windowed program that host-bench starts beside the preview host: it
// shows one top-level window of this class holding one child, and ends when
// that window is closed.
#pragma once

inline constexpr char kBenchWindowClass[] = "HostBenchWindow";
