#pragma once

namespace qf {

// Where the product pictures of a page come from.
enum class PictureSource {
    Copies,       // copies of the store's pictures, uploaded or put in final-output-folder with the page
    StoreAddress, // the address of the picture that the store's product page showed; nothing is copied
    None,         // no product picture on the page
};

} // namespace qf
