#pragma once
// For each object type, one default pool and any number of pools by name, made on first use and
// kept for the whole run.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/util/GenericPool.h"

class GenericPoolUtils {
 public:
  /// No name: the type's default pool. A name: that pool of the type. Both made on first use,
  /// with no blueprint and no hooks.
  template <class T>
  static GenericPool<T>& GetPool(const std::optional<std::string>& poolName = std::nullopt) {
    PoolsOfType<T>& pools = PoolsOfType<T>::Get();
    if (!poolName) {
      if (!pools.defaultPool) pools.defaultPool = std::make_unique<GenericPool<T>>();
      return *pools.defaultPool;
    }
    if (!pools.namedPools) pools.namedPools = std::make_unique<std::map<std::string, std::unique_ptr<GenericPool<T>>>>();
    std::unique_ptr<GenericPool<T>>& pool = (*pools.namedPools)[*poolName];
    if (!pool) pool = std::make_unique<GenericPool<T>>();
    return *pool;
  }
  template <class T>
  static T* Instantiate(const std::optional<std::string>& poolName = std::nullopt) {
    return GetPool<T>(poolName).Instantiate();
  }
  template <class T>
  static void Destroy(T* object, const std::optional<std::string>& poolName = std::nullopt) {
    GetPool<T>(poolName).Destroy(object);
  }
  /// Destroys what the pool holds; the pool itself stays.
  template <class T>
  static void Clear(const std::optional<std::string>& poolName = std::nullopt) {
    GetPool<T>(poolName).Clear(true);
  }

 private:
  template <class T>
  struct PoolsOfType {
    std::unique_ptr<GenericPool<T>> defaultPool;
    std::unique_ptr<std::map<std::string, std::unique_ptr<GenericPool<T>>>> namedPools;
    static PoolsOfType& Get() {
      static PoolsOfType pools;
      return pools;
    }
  };
};
