#pragma once

// The featured image a page's post gets: a wide picture of its first products, fit for themes that show it
// across the page above the title.

#include "core/files/working_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qf {

class PictureComposer;

// The composed picture in the page folder, uploaded with the page's pictures.
constexpr const char* WideFeaturedPicture = "featured-wide.jpg";
// The size social sites show a link's picture at.
constexpr int WideFeaturedWidth = 1200;
constexpr int WideFeaturedHeight = 630;
// How many product pictures it shows.
constexpr int WideFeaturedProducts = files::LargestPictureSlots;

// The files the wide picture is made from: of the page's first WideFeaturedProducts products whose copies
// `pictures` (file names, as the page names them) holds, by product number, each product's largest picture
// (files::largest_picture) when its download kept one, else its downloaded picture, else the copy.
std::vector<std::filesystem::path> wide_featured_sources(const std::filesystem::path& page_folder,
                                                         const std::vector<std::string>& pictures);

// Writes WideFeaturedPicture into the page folder from those files through `composer`, unless it is there
// already (a picture uploaded once stays the post's: the media library cannot take a new file for it). True
// when the file is there; else false with the reason in `why`.
bool make_wide_featured_picture(const std::filesystem::path& page_folder, const std::vector<std::string>& pictures,
                                const PictureComposer& composer, std::string& why);

} // namespace qf
