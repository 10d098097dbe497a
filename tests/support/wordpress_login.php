<?php
// The cookies of a signed-in session of the site's administrator, for a browser that opens the site's admin
// pages: one "name=value" line each. The session lasts an hour.
//
//   WP_ROOT=<document root> php wordpress_login.php 1
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
require getenv('WP_ROOT') . '/wp-load.php';
$user = (int) $argv[1];
$expiration = time() + 3600;
$token = WP_Session_Tokens::get_instance($user)->create($expiration);
echo AUTH_COOKIE, '=', wp_generate_auth_cookie($user, $expiration, 'auth', $token), "\n";
echo LOGGED_IN_COOKIE, '=', wp_generate_auth_cookie($user, $expiration, 'logged_in', $token), "\n";
