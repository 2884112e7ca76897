#pragma once

// Everything the system's code reaches of the platform, by the platform's own names.

#include "platform/gdi/GdiApi.h"
#include "platform/kernel/CrtRandom.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/KernelApi.h"
#include "platform/kernel/Types.h"
#include "platform/kernel/WideCrt.h"
#include "platform/registry/RegistryApi.h"
#include "platform/drivers/CeddkApi.h"
#include "platform/drivers/DriverApi.h"
#include "platform/drivers/PowerApi.h"
#include "platform/audio/SoundApi.h"
#include "platform/com/ComApi.h"
#include "platform/com/StreamApi.h"
#include "platform/dshow/DShowApi.h"
#include "platform/imaging/ImagingApi.h"
#include "platform/chipfilters/VendorTvApi.h"
#include "platform/chipfilters/VendorVideoApi.h"
#include "platform/storage/CodePageApi.h"
#include "platform/storage/CrtFileApi.h"
#include "platform/storage/FileApi.h"
#include "platform/storage/LibraryApi.h"
#include "platform/storage/MappingApi.h"
#include "platform/storage/StoreApi.h"
#include "platform/storage/VersionApi.h"

#include "platform/gwes/GwesApi.h"
#include "platform/mfc/MfcApi.h"

// The device's fopen takes device paths in the ANSI code page, but has the host's exact
// signature, so it cannot be an overload: the system's calls are mapped to it here, after the
// standard headers have declared the host's own.
#define fopen kivo_fopen

// rand and srand likewise: the host's are declared (kernel/CrtRandom.h), and the system's calls
// reach the device's generator of the calling process.
#define rand kivo_rand
#define srand kivo_srand
