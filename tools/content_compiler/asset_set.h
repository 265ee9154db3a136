#pragma once

#include <map>
#include <string>
#include <vector>

// One asset on its way into a bundle.
struct ContentAsset {
    std::string key;     // the asset key the game asks for
    std::string entry;   // its path inside the bundle (the key, plus the extension for templates etc.)
    std::string bundle;  // the bundle file it goes into
    std::string origin;  // where it came from, for messages: a source file or a generator
    std::string bytes;
    bool isMap = false;  // must be a playable map file
};

// Every asset of the build, by key. Refuses a second asset under a key already taken.
class AssetSet {
  public:
    // Throws ContentError for a duplicate key or a key that is not a safe relative path.
    ContentAsset& Add(ContentAsset asset);
    ContentAsset* Find(const std::string& key);
    const ContentAsset* Find(const std::string& key) const;
    // In key order.
    std::vector<ContentAsset*> All();
    std::vector<const ContentAsset*> All() const;
    std::vector<ContentAsset*> InBundle(const std::string& bundle);
    size_t Size() const { return assets_.size(); }

  private:
    std::map<std::string, ContentAsset> assets_;
};
