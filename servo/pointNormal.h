#pragma once
// The contact normal of a point-shell point: its stored normal, minus the
// normal-correction rows times q when correction is on, normalised. Shared
// by contact and the display's current normal.

// qFloat: padded, 16-byte aligned (PaddedModalMatrix layout); correction
// may be null (no correction). A zero-length normal stays zero.
class PaddedModalMatrix;
void pointNormal(const float* normals, const PaddedModalMatrix* correction, const float* qFloat, int p,
                 float out[3]);
