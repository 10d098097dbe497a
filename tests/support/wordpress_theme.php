<?php
// Switches the test's site to another installed theme (e.g. "twentytwentythree", Debian's
// wordpress-theme-twentytwentythree) and prints the theme now active.
//
//   WP_ROOT=<document root> php wordpress_theme.php twentytwentythree
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
require getenv('WP_ROOT') . '/wp-load.php';
$theme = wp_get_theme($argv[1]);
if (!$theme->exists()) {
    fwrite(STDERR, "no theme " . $argv[1] . " on the site\n");
    exit(1);
}
switch_theme($argv[1]);
echo get_stylesheet(), "\n";
