/*
 * Defines the one process-wide instance behind the loader's locks and lists.
 */
#include "graphics/ModelLoaderQueue.h"

ModelLoaderQueue ModelLoader;
