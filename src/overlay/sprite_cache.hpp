#pragma once
// Item pictures as finished Tk images: an item slug or a sprite name becomes
// the picture cropped to its visible part, fitted into a square without
// distortion and laid onto an opaque background (the rows are flat colours and
// the pictures carry alpha). Finished images are cached per (sprite, size,
// background), which also keeps each one alive while a widget shows it.
//
// UI thread only: the images are Tk images. A worker that wants new pictures
// hands reload() to the UI thread.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <opencv2/core/mat.hpp>

namespace qv::sprite_cache {

inline constexpr int DEFAULT_SIZE = 44;
inline constexpr std::string_view DEFAULT_BG = "#161c2b";

// One Tk photo image, deleted when its last holder lets go. A row keeps the
// one it shows, so a reload of the cache never blanks a visible picture.
class Bild {
 public:
  explicit Bild(std::string name) : name_(std::move(name)) {}
  ~Bild();
  Bild(const Bild&) = delete;
  Bild& operator=(const Bild&) = delete;
  // The Tk image's name, for -image.
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
using BildPtr = std::shared_ptr<const Bild>;

// "#rrggbb" or "#rgb" (each digit doubled) as blue, green, red; nothing for
// any other text.
std::optional<cv::Vec3b> farbe_lesen(std::string_view text);

// The image steps without Tk. An 8-bit picture with alpha (BGRA) cropped to
// its pixels with alpha above 0, fitted into a size x size square on the
// background and returned as opaque BGR.
cv::Mat einpassen(const cv::Mat& bgra, int size, cv::Vec3b hintergrund);
// The dashed square of empty or unknown cells, BGR.
cv::Mat platzhalter_zeichnen(int size, cv::Vec3b hintergrund);

class SpriteCache {
 public:
  // Builds the name index at once from items.json and the folder sprites in
  // data_dir. A default background that is no colour is a programming error
  // (std::invalid_argument).
  explicit SpriteCache(std::filesystem::path data_dir, int size = DEFAULT_SIZE,
                       std::string_view background = DEFAULT_BG);

  // The picture of an item slug or sprite name; a size of 0 and an empty
  // background take the cache's defaults. Nothing for an empty or unknown key,
  // a background that is no colour, or a picture that cannot be read; nothing
  // is cached then, so a picture added later is found.
  BildPtr get(std::string_view key, int size = 0, std::string_view background = {});
  // The dashed square at that size on that background.
  BildPtr placeholder(int size = 0, std::string_view background = {});
  // Drops every cached image and reads the index again.
  void reload();
  // Cached images, placeholders included.
  std::size_t size() const { return bilder_.size() + platzhalter_.size(); }

  // The sprite name a key leads to (for checks and the developer window).
  std::optional<std::string> sprite_name(std::string_view key) const;
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  void index_lesen();

  std::filesystem::path data_dir_;
  int size_;
  cv::Vec3b hintergrund_;
  std::map<std::string, std::string, std::less<>> index_;
  std::map<std::tuple<std::string, int, int>, BildPtr> bilder_;  // (sprite, size, colour)
  std::map<std::pair<int, int>, BildPtr> platzhalter_;           // (size, colour)
};

// Developer check window: pictures of the first items of the data folder
// beside their names; prints its findings and closes after a few seconds.
int pruefenster(const std::filesystem::path& data_dir);

}  // namespace qv::sprite_cache
