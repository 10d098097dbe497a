<?php
// Imports posts into the test's WordPress as its importer does once it has read an import file: each item
// given (title, content, post_name, status, type) goes through wp_insert_post as the site's administrator,
// slashed as the importer slashes it. Debian's WordPress comes without the importer plugin (and PHP here
// without its XML extensions): the test reads the import file itself, with a strict XML reader, and hands
// the items over as JSON.
//
//   WP_ROOT=<document root> php wordpress_import.php ITEMS.json
//
// Prints the new post's id on a line of its own for every item; exits 1 with the reason on an error.
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
require getenv('WP_ROOT') . '/wp-load.php';
wp_set_current_user(1);
$items = json_decode(file_get_contents($argv[1]), true);
if (!is_array($items)) {
    fwrite(STDERR, "no items\n");
    exit(1);
}
foreach ($items as $item) {
    $id = wp_insert_post(wp_slash(array(
        'post_title' => $item['title'],
        'post_content' => $item['content'],
        'post_name' => $item['post_name'],
        'post_status' => $item['status'],
        'post_type' => $item['type'],
    )), true);
    if (is_wp_error($id)) {
        fwrite(STDERR, $id->get_error_message() . "\n");
        exit(1);
    }
    echo $id, "\n";
}
