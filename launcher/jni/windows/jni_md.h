// Machine-dependent JNI types for Windows x64 (LLP64: long is 32 bits).
#ifndef ZANDREL_JNI_MD_H_
#define ZANDREL_JNI_MD_H_

#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif  // ZANDREL_JNI_MD_H_
