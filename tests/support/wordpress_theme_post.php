<?php
// Shows a post on one of Debian's WordPress themes: links the theme from Debian's package into the site,
// makes it the site's theme, and publishes the post content read from standard input as the site's
// administrator (so that its markup is kept as written). Prints the new post's id.
//
//   WP_ROOT=<document root> php wordpress_theme_post.php THEME TITLE < content
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
require getenv('WP_ROOT') . '/wp-load.php';
$theme = basename($argv[1]);
$linked = WP_CONTENT_DIR . '/themes/' . $theme;
if (!file_exists($linked) && !symlink('/usr/share/wordpress/wp-content/themes/' . $theme, $linked)) {
    fwrite(STDERR, "the theme $theme could not be linked\n");
    exit(1);
}
switch_theme($theme);
if (get_stylesheet() !== $theme) {
    fwrite(STDERR, "the theme $theme is not the site's theme\n");
    exit(1);
}
wp_set_current_user(1);
$id = wp_insert_post(array('post_title' => $argv[2], 'post_content' => file_get_contents('php://stdin'),
                           'post_status' => 'publish'), true);
if (is_wp_error($id)) {
    fwrite(STDERR, $id->get_error_message() . "\n");
    exit(1);
}
echo $id, "\n";
