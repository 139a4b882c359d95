#pragma once
// The scene's lights. A light that is destroyed asks this set whether any light is left, so the set
// first finishes its own erase, clear or assignment and only then drops the reference it held:
// the set no longer counts the light that is going away.
#include <cstddef>
#include <memory>
#include <unordered_set>

class Light;

class LightSet {
  public:
    using Lights = std::unordered_set<std::shared_ptr<Light>>;
    using const_iterator = Lights::const_iterator;

    LightSet() = default;
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;
    ~LightSet() { clear(); }

    const_iterator begin() const { return lights_.begin(); }
    const_iterator end() const { return lights_.end(); }
    size_t size() const { return lights_.size(); }
    bool empty() const { return lights_.empty(); }
    size_t count(const std::shared_ptr<Light>& light) const { return lights_.count(light); }
    void reserve(size_t count) { lights_.reserve(count); }
    bool insert(std::shared_ptr<Light> light) { return lights_.insert(std::move(light)).second; }

    const_iterator erase(const_iterator position);
    size_t erase(const std::shared_ptr<Light>& light);
    void clear() { assign({}); }
    void assign(Lights lights);

  private:
    Lights lights_;
};
