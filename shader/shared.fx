// The holder of the pool's shared parameters: the screen keeps this effect for its
// whole life, so the camera and the light of common.fxh keep their values between
// the effects that come and go. It draws nothing of its own.

#include "data/shader/common.fxh"

technique t0 {
  pass p0 { }
}
