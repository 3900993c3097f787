#pragma once

// Identifiers of dialog 102 and its controls, and of the application icon.
namespace pellowrin::res {

inline constexpr int kDialogMain = 102;
inline constexpr int kIconMain = 128;

inline constexpr int kIdOk = 1;      // create button
inline constexpr int kIdCancel = 2;  // exit button
inline constexpr int kIdHelp = 57670;
inline constexpr int kCheckShowMaxLines = 1000;
inline constexpr int kButtonBrowse = 1001;

inline constexpr int kClsfPath = 1013;
inline constexpr int kMaxX = 1014;
inline constexpr int kMaxY = 1015;
inline constexpr int kMaxZ = 1016;
inline constexpr int kMinX = 1017;
inline constexpr int kMinY = 1018;
inline constexpr int kTime = 1019;
inline constexpr int kRapidDistance = 1020;
inline constexpr int kCuttingDistance = 1021;
inline constexpr int kMinZ = 1022;
inline constexpr int kOffPlaneCount = 1023;
inline constexpr int kArcCount = 1024;
inline constexpr int kLineConversionCount = 1025;
inline constexpr int kStatusLine = 1026;
inline constexpr int kMaxRDifference = 1027;
inline constexpr int kMaxOffPlane = 1028;
inline constexpr int kMaxCenterMove = 1029;

// The fields that show the statistics of a run, in the order a run clears them.
inline constexpr int kResultFields[] = {
    kMinX,           kMinY,          kMinZ,
    kMaxX,           kMaxY,          kMaxZ,
    kTime,           kRapidDistance, kCuttingDistance,
    kArcCount,       kOffPlaneCount, kLineConversionCount,
    kMaxRDifference, kMaxOffPlane,   kMaxCenterMove,
};

}  // namespace pellowrin::res
