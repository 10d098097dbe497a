<?php
// The blocks that WordPress's own block parser finds in a post, as the editor opens it: one line a block,
// indented by its depth, "name" or "freeform" for text outside any block (only where it holds more than
// blanks), then the block's attributes as JSON.
//
//   WP_ROOT=<document root> php wordpress_blocks.php POST_ID
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
require getenv('WP_ROOT') . '/wp-load.php';
$post = get_post((int) $argv[1]);
if (!$post) {
    fwrite(STDERR, "no post $argv[1]\n");
    exit(1);
}
function print_blocks($blocks, $depth)
{
    foreach ($blocks as $block) {
        if ($block['blockName'] === null) {
            if (trim($block['innerHTML']) !== '') {
                echo str_repeat('  ', $depth), "freeform ", json_encode(trim($block['innerHTML'])), "\n";
            }
            continue;
        }
        echo str_repeat('  ', $depth), $block['blockName'], ' ', json_encode($block['attrs']), "\n";
        print_blocks($block['innerBlocks'], $depth + 1);
    }
}
print_blocks(parse_blocks($post->post_content), 0);
