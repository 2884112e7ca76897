#pragma once

// Everything the system's code reaches of the platform, by the platform's own names.

#include "platform/include/audio/SoundApi.h"
#include "platform/include/chipfilters/VendorTvApi.h"
#include "platform/include/chipfilters/VendorVideoApi.h"
#include "platform/include/com/ComApi.h"
#include "platform/include/com/StreamApi.h"
#include "platform/include/drivers/CeddkApi.h"
#include "platform/include/drivers/DriverApi.h"
#include "platform/include/drivers/PowerApi.h"
#include "platform/include/dshow/DShowApi.h"
#include "platform/include/gdi/GdiApi.h"
#include "platform/include/imaging/ImagingApi.h"
#include "platform/include/kernel/CrtRandom.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/Types.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/include/registry/RegistryApi.h"
#include "platform/include/storage/CodePageApi.h"
#include "platform/include/storage/CrtFileApi.h"
#include "platform/include/storage/FileApi.h"
#include "platform/include/storage/LibraryApi.h"
#include "platform/include/storage/MappingApi.h"
#include "platform/include/storage/StoreApi.h"
#include "platform/include/storage/VersionApi.h"

#include "platform/include/gwes/GwesApi.h"
#include "platform/include/mfc/MfcApi.h"

// The device's fopen takes device paths in the ANSI code page, but has the host's exact
// signature, so it cannot be an overload: the system's calls are mapped to it here, after the
// standard headers have declared the host's own.
#define fopen kivo_fopen

// rand and srand likewise: the host's are declared (kernel/CrtRandom.h), and the system's calls
// reach the device's generator of the calling process.
#define rand kivo_rand
#define srand kivo_srand
