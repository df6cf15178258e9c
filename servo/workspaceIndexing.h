#pragma once
// Workspace indexing: while the handle button is held the simulated object
// stays where it is; on release the offsets absorb how far the handle moved,
// so the effective pose continues from where it was at the press.

struct DeviceMapFrame;
struct WorkspaceIndexing;

// Button held: latches the press pose on the first such tick.
void holdIndexing(WorkspaceIndexing& indexing, const float R[9], const float p[3]);

// Button not held: the release, a change of the rotational-DOF switch, a
// turn of the camera's map since the offsets were last adjusted (the
// effective pose is rotated by M_new^T M_old about the device origin, so
// its image in the scene stays still), and the effective pose written into
// R and p (p + offset, R · offset rotation). R is replaced by the identity
// when rotations are off.
void trackWithIndexing(WorkspaceIndexing& indexing, bool rotationalDOFs, const DeviceMapFrame& map, float R[9],
                       float p[3]);
