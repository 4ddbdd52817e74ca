/*
 * Picks an entry by chance or by index and plays it on a source the caller passes in; both ways
 * end in PlayEntry. Playing changes the source but not the list, so several objects can share one
 * list.
 */
#include "game/audio/RandomSFXData.h"

#include "engine/core/Log.h"

HW_REGISTER_COMPONENT(RandomSFXData);

void RandomSFXData::DeclareFields(engine::Fields<RandomSFXData>& f) { f.Add("clips", &RandomSFXData::clips); }

void RandomSFXData::PlayRandom(engine::AudioSource& source, bool oneShot) const {
  if (clips.empty()) return;
  // Range leaves out its upper bound: three clips give 0, 1 or 2.
  const int index = source.random().Range(0, static_cast<int>(clips.size()));
  PlayEntry(source, clips[static_cast<size_t>(index)], oneShot);
}

void RandomSFXData::PlayIndex(engine::AudioSource& source, int32_t index, bool oneShot) const {
  if (index < 0 || static_cast<size_t>(index) >= clips.size()) {
    engine::Log::Warning("RandomSFXData '" + name() + "': no clip " + std::to_string(index) + " in a list of " +
                         std::to_string(clips.size()));
    return;
  }
  PlayEntry(source, clips[static_cast<size_t>(index)], oneShot);
}

void RandomSFXData::PlayEntry(engine::AudioSource& source, const ClipStructure& entry, bool oneShot) const {
  source.clip = entry.clip;
  // Without the override the source keeps its current settings, which may come from an earlier
  // entry that had it.
  if (entry.overrideSettings) {
    source.volume = entry.volume;
    source.loop = entry.loop;
    source.pitch = entry.pitch;
    source.spatialBlend = entry.spatialBlend;
    source.priority = entry.priority;
    source.spread = entry.spread;
    source.maxDistance = entry.maxDistance;
    source.minDistance = entry.minDistance;
  }
  if (oneShot) source.PlayOneShot(source.clip);
  else source.Play();
}
