#define N 4
#if N > 2 && defined(N)
float4 v[N] = {1,2,3,4, 5,6,7,8, 1,1,1,1, 0,0,0,0};
#else
#error no
#endif
#ifdef SKIN_MATRIX_ARRAY_SIZE
float4x4 bones[SKIN_MATRIX_ARRAY_SIZE];
#endif
