#pragma once

// Texts as a real store and a real completion service give them, for the runs whose pictures go into the
// guide: product titles of a speaker shop and replies to each of the default prompts, so that the pictures
// show a page as a user's run builds it rather than the fixtures' stand-ins.

#include "core/text/strings.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace qf::test {

// The store's title of the product at `index` of the best-seller list.
inline std::string review_product_title(std::size_t index, const std::string&)
{
    static const char* const Titles[] = {
        "SoundWave Go Portable Bluetooth Speaker, 24H Playtime, IPX7 Waterproof, Black",
        "AquaBeat Shower Speaker with Suction Cup, Hands-Free Calls, Blue",
        "EchoNest Smart Home Speaker with Voice Control and Multi-Room Audio, Charcoal",
        "TrailBoom Outdoor Party Speaker, 80 W, RGB Lights, Wireless Mic Input",
        "PocketTune Mini Travel Speaker, 12H Battery, Clip-On, Sand",
        "SoundWave Max Portable Speaker with Deep Bass, 30H Playtime, Grey",
    };
    return Titles[index % (sizeof Titles / sizeof Titles[0])];
}

// The completion service's reply to one of the default prompts (the page's subject or product name after
// the prompt's words); a prompt of another wording is answered in a plain sentence about it.
inline std::string review_answer(const std::string& prompt)
{
    struct Reply
    {
        std::string_view prompt;
        const char* reply;
    };
    static const Reply Replies[] = {
        {"write a 4 to 6 word variation on best ", "The Best Bluetooth Speakers of the Year"},
        {"write 2 paragraphs about ",
         "A good Bluetooth speaker turns any room, beach or campsite into a place for music. Today's models "
         "pack long battery life, rugged shells and clear sound into bodies that fit a backpack.\n\nWe "
         "compared the best sellers by sound, battery, build and price, so that you can pick the right one "
         "for the way you listen."},
        {"write a title about what to look for in ", "What to Look for in a Bluetooth Speaker"},
        {"write a paragraph about what to look for in ",
         "Start with battery life and water resistance: an IPX7 rating means the speaker survives a dunk in "
         "the pool. Then look at the size of the drivers, Bluetooth 5 or later for a stable link, and "
         "whether two speakers can be paired for stereo."},
        {"write a title about how we test ", "How We Compared These Speakers"},
        {"write a paragraph about how we test ",
         "We read each speaker's specifications side by side, from battery life and weight to water "
         "resistance and connections, and weighed them against its price."},
        {"write 4 questions and answers about ",
         "Q: How long does a Bluetooth speaker's battery last? A: Most last 10 to 24 hours at medium "
         "volume.\nQ: Can I use a Bluetooth speaker in the shower? A: Yes, if it is rated IPX5 or "
         "higher.\nQ: Can I pair two speakers together? A: Many models offer a stereo or party mode for "
         "two or more speakers.\nQ: Do Bluetooth speakers work with a TV? A: Yes, with a TV that has "
         "Bluetooth or through a Bluetooth transmitter."},
        {"write me a 2 paragraph review about ",
         "This speaker fills a room with full, clear sound and keeps its bass tight even at high volume. "
         "Its rubberised shell shrugs off splashes and drops.\n\nPairing takes seconds, the buttons are easy "
         "to find by touch, and the battery easily lasts a weekend away."},
        {"write a shortened title for ", nullptr},
    };
    // With "Product facts in prompts" a product prompt names the product's visible title and then its facts;
    // the pros and cons come from those facts.
    const auto facts_at = prompt.find("\n\nFacts from the product's page:");
    if (prompt.starts_with("using only the facts given and claiming no testing or use, write two or three pros")) {
        // The colour line of the facts names the model: each product's lists are its own.
        const auto colour = prompt.find("\nColour: ");
        const std::string listed =
            colour == std::string::npos ? "" : prompt.substr(colour + 9, prompt.find('\n', colour + 1) - colour - 9);
        return "Pros: Up to 30 hours of battery; Listed as " + listed +
               ", easy to find again\nCons: Only one colour listed; No size or weight given";
    }
    if (facts_at != std::string::npos && prompt.starts_with("write me a 2 paragraph review about ")) {
        const std::string title = prompt.substr(36, facts_at - 36);
        return "The " + title.substr(0, title.find(',')) +
               " promises up to 30 hours of battery on its product page, long enough for a weekend away "
               "without a charger.\n\nIts page lists it in black and names its model number, so it is easy to "
               "find again and to compare with the other picks.";
    }
    for (const Reply& reply : Replies) {
        if (!prompt.starts_with(reply.prompt)) {
            continue;
        }
        if (reply.reply != nullptr) {
            return reply.reply;
        }
        // The product's name (its title as the store's address writes it, words joined by blanks or "-"): the
        // title of the list that starts with the same two words, up to its first comma.
        const std::string name = replace_all(prompt.substr(reply.prompt.size(), facts_at == std::string::npos
                                                                                    ? std::string::npos
                                                                                    : facts_at - reply.prompt.size()),
                                             "-", " ");
        // The fixture store's addresses name their product by its place in the list ("Model 02").
        if (const auto model = name.find(" Model "); model != std::string::npos && model + 9 <= name.size()) {
            const std::size_t number = std::stoul("0" + name.substr(model + 7, 2));
            const std::string title = review_product_title(number > 0 ? number - 1 : 0, {});
            return title.substr(0, title.find(','));
        }
        for (std::size_t index = 0; index < 6; ++index) {
            const std::string title = review_product_title(index, {});
            const std::string two_words = title.substr(0, title.find(' ', title.find(' ') + 1));
            if (name.starts_with(two_words)) {
                return title.substr(0, title.find(','));
            }
        }
        return name.substr(0, name.find(' ', name.find(' ') + 1));
    }
    if (prompt.starts_with("write a 4 to 5 worded sentence on features about ")) {
        static const char* const Features[] = {
            "Loud, waterproof and built to travel.",
            "Long battery life with deep bass.",
            "Compact, rugged and easy to pair.",
        };
        static std::atomic<std::size_t> asked = 0;
        return Features[asked++ % (sizeof Features / sizeof Features[0])];
    }
    return "A short answer about " + prompt + ".";
}

} // namespace qf::test
