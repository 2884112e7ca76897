/*
 * Registers the media COM classes with the device's class table, each as a factory that makes a
 * new object on every request. It then lists the file source, both decoders and the audio renderer
 * in the filter catalog under their roles.
 */
#include "platform/dshow/MediaClasses.h"

#include "platform/com/ComClassTable.h"
#include "platform/dshow/AudioRenderer.h"
#include "platform/dshow/DecoderFilter.h"
#include "platform/dshow/FilterCatalog.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaFileSource.h"
#include "platform/kernel/Device.h"

namespace kivo {

void install_filter_graph(Device& device)
{
    // The lambda captures the device by reference, so every graph it makes is bound to the device
    // that installed the class.
    device.component<ComClassTable>().add(CLSID_FilterGraph, [&device] { return new FilterGraph(device); });
}

void install_media_classes(Device& device)
{
    install_filter_graph(device);
    auto& classes = device.component<ComClassTable>();
    auto& catalog = device.component<FilterCatalog>();
    classes.add(CLSID_FileSource, [] { return new MediaFileSource; });
    classes.add(CLSID_VideoDecoder, [] { return new DecoderFilter(MediaStream::Kind::Video); });
    classes.add(CLSID_AudioDecoder, [] { return new DecoderFilter(MediaStream::Kind::Audio); });
    classes.add(CLSID_AudioRender, [] { return new AudioRenderer; });
    catalog.add(CLSID_FileSource, FilterCatalog::Role::FileSource);
    catalog.add(CLSID_VideoDecoder, FilterCatalog::Role::Transform);
    catalog.add(CLSID_AudioDecoder, FilterCatalog::Role::Transform);
    catalog.add(CLSID_AudioRender, FilterCatalog::Role::Renderer);
}

} // namespace kivo
