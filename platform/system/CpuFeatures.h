#pragma once

// Whether this processor runs AVX2 code, asked once. Hand-written AVX2 loops check it before
// they run and fall back to their plain loops otherwise.
inline bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}
