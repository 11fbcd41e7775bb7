/*
 * Gives a VST3 host its way in to the library's one plug-in: it describes the class and creates
 * instances of it. A single static Factory answers for all of this from the PluginInfo it refers
 * to. The host reads a class record, takes the class id from it and hands that id to
 * createInstance, which builds a Component and returns the interface asked for. The three kinds of
 * class record draw on the same description and differ in how much they hold and in their text
 * encoding, so a changed field usually concerns more than one of them.
 */
#include "formats/vst3_factory.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstring>
#include <exception>
#include <new>

#include "formats/host_text.h"
#include "formats/vst3_component.h"
#include "formats/vst3_iid.h"

namespace zelvo::formats::vst3 {

using params::PluginDescription;
using params::PluginInfo;

namespace {

using Steinberg::FIDString;
using Steinberg::int32;
using Steinberg::PClassInfo;
using Steinberg::PClassInfo2;
using Steinberg::PClassInfoW;
using Steinberg::PFactoryInfo;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;

class Factory final : public Steinberg::IPluginFactory3 {
 public:
  explicit Factory(const PluginInfo& info) : info_(info) {}

  tresult PLUGIN_API queryInterface(const TUID wanted, void** obj) override {
    if (obj == nullptr) return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (wanted == nullptr) return Steinberg::kNoInterface;
    // These four interfaces form one inheritance chain, so the same pointer serves for each of
    // them. No reference is added, because the factory does not count any.
    if (same_iid(wanted, Steinberg::FUnknown::iid) ||
        same_iid(wanted, Steinberg::IPluginFactory::iid) ||
        same_iid(wanted, Steinberg::IPluginFactory2::iid) ||
        same_iid(wanted, Steinberg::IPluginFactory3::iid)) {
      *obj = this;
      return Steinberg::kResultOk;
    }
    return Steinberg::kNoInterface;
  }
  // A fixed count of 1 suits an object with static storage: however many times a host calls
  // release, nothing is deleted.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    if (info == nullptr) return Steinberg::kInvalidArgument;
    *info = PFactoryInfo{};
    const PluginDescription& d = info_.description;
    copy_to_host(d.vendor, info->vendor, sizeof info->vendor);
    copy_to_host(d.url, info->url, sizeof info->url);
    copy_to_host(d.email, info->email, sizeof info->email);
    info->flags = PFactoryInfo::kUnicode;
    return Steinberg::kResultOk;
  }

  int32 PLUGIN_API countClasses() override { return 1; }

  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    if (index != 0 || info == nullptr) return Steinberg::kInvalidArgument;
    *info = PClassInfo{};
    const PluginDescription& d = info_.description;
    // The class id is raw bytes that may include zeros, so it is copied by length and not as text.
    // createInstance compares against these same bytes.
    std::memcpy(info->cid, d.vst3_class_id.data(), sizeof info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    copy_to_host(d.vst3_category, info->category, sizeof info->category);
    copy_to_host(d.name, info->name, sizeof info->name);
    return Steinberg::kResultOk;
  }

  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
    if (index != 0 || info == nullptr) return Steinberg::kInvalidArgument;
    *info = PClassInfo2{};
    const PluginDescription& d = info_.description;
    std::memcpy(info->cid, d.vst3_class_id.data(), sizeof info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    copy_to_host(d.vst3_category, info->category, sizeof info->category);
    copy_to_host(d.name, info->name, sizeof info->name);
    info->classFlags = 0;  // processor and controller are one object: not distributable
    copy_to_host(d.vst3_subcategories, info->subCategories, sizeof info->subCategories);
    copy_to_host(d.vendor, info->vendor, sizeof info->vendor);
    copy_to_host(d.version, info->version, sizeof info->version);
    copy_to_host(kVstVersionString, info->sdkVersion, sizeof info->sdkVersion);
    return Steinberg::kResultOk;
  }

  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    if (index != 0 || info == nullptr) return Steinberg::kInvalidArgument;
    *info = PClassInfoW{};
    const PluginDescription& d = info_.description;
    std::memcpy(info->cid, d.vst3_class_id.data(), sizeof info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    copy_to_host(d.vst3_category, info->category, sizeof info->category);
    // The capacity here is in UTF-16 units, hence std::size: for a field of 64 units sizeof would
    // give 128 and allow writing past its end. The category fields stay 8-bit in this record and
    // keep sizeof.
    copy_to_host_utf16(d.name, info->name, std::size(info->name));
    info->classFlags = 0;
    copy_to_host(d.vst3_subcategories, info->subCategories, sizeof info->subCategories);
    copy_to_host_utf16(d.vendor, info->vendor, std::size(info->vendor));
    copy_to_host_utf16(d.version, info->version, std::size(info->version));
    copy_to_host_utf16(kVstVersionString, info->sdkVersion, std::size(info->sdkVersion));
    return Steinberg::kResultOk;
  }

  tresult PLUGIN_API createInstance(FIDString cid, FIDString interface_id, void** obj) override {
    if (obj == nullptr) return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || interface_id == nullptr) return Steinberg::kInvalidArgument;
    // Despite its string type, cid points to 16 raw bytes; a string comparison would stop at the
    // first zero byte.
    if (std::memcmp(cid, info_.description.vst3_class_id.data(), sizeof(TUID)) != 0) {
      return Steinberg::kNoInterface;
    }
    Component* component = nullptr;
    // Both create() and the constructor may throw, and an exception must not cross into the host,
    // so it becomes a result code. If one does throw, there is no component to release. bad_alloc
    // is itself a std::exception and has to be caught first.
    try {
      component = new Component(info_.description, info_.presets, info_.create());
    } catch (const std::bad_alloc&) {
      return Steinberg::kOutOfMemory;
    } catch (const std::exception&) {
      return Steinberg::kInternalError;
    }
    TUID wanted;
    std::memcpy(wanted, interface_id, sizeof wanted);
    // The component starts with a count of 1. A successful query makes it 2 and the release below
    // leaves the host's 1; after a failed query the release takes it from 1 to 0.
    const tresult result = component->queryInterface(wanted, obj);
    component->release();  // the creation reference; the host holds its own now
    return result;
  }

  tresult PLUGIN_API setHostContext(Steinberg::FUnknown*) override { return Steinberg::kResultOk; }

 private:
  const PluginInfo& info_;
};

}  // namespace

Steinberg::IPluginFactory* plugin_factory(const PluginInfo& info) {
  // Built on the first call; later calls return the same object and ignore their argument. It
  // keeps a reference to `info`, which must therefore live as long as the library.
  static Factory factory(info);
  return &factory;
}

}  // namespace zelvo::formats::vst3
