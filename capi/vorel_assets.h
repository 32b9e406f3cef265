#ifndef VOREL_ASSETS_H
#define VOREL_ASSETS_H
/* The C interface of the vorel asset library. */
#endif
