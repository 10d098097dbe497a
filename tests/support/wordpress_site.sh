#!/usr/bin/env bash
# Starts a private WordPress for the publishing tests, everything inside FOLDER: a MariaDB server on a data
# folder and a Unix socket there (no network), a document root made of Debian's /usr/share/wordpress with a
# wp-config.php of its own, the site installed from PHP, and PHP's built-in web server on 127.0.0.1:PORT.
# Nothing of the machine's own services or configuration is used or changed.
#
#   wordpress_site.sh FOLDER PORT OWNER_PID
#
# Prints three lines on success: "site=<address>", "user=<name>", "password=<application password>".
# The servers end, and FOLDER is removed, when FOLDER/stop is run or when OWNER_PID ends (a watchdog).
set -euo pipefail
folder=$1
port=$2
owner=$3
wordpress=${QUILLFORGE_WORDPRESS_SOURCE:-/usr/share/wordpress}
site="http://127.0.0.1:$port"

mkdir -p "$folder/db" "$folder/run" "$folder/root/wp-content/uploads" "$folder/log"
socket="$folder/run/mariadb.sock"

run_as=()
if [ "$(id -u)" = 0 ]; then
    run_as=(--user=root)
fi

# Debian keeps the server in /usr/sbin, which is not on a normal user's PATH: added for the two calls that
# need it (the installer starts the server too).
server_path="$PATH:/usr/sbin:/sbin"
PATH=$server_path mariadb-install-db --no-defaults "${run_as[@]}" --datadir="$folder/db" \
    --auth-root-authentication-method=normal --skip-test-db >"$folder/log/install-db.log" 2>&1

PATH=$server_path setsid mariadbd --no-defaults "${run_as[@]}" --datadir="$folder/db" --socket="$socket" \
    --pid-file="$folder/run/mariadb.pid" --skip-networking --skip-grant-tables --skip-log-bin \
    --innodb-buffer-pool-size=16M --innodb-log-file-size=8M --performance-schema=OFF \
    --log-error="$folder/log/mariadb.log" </dev/null >/dev/null 2>&1 &
db_pid=$!

# The document root: Debian's files, the top-level scripts copied (WordPress looks for its configuration
# beside wp-load.php's real folder), the code folders linked, a content folder of our own. The admin pages
# are copied too: they load wp-load.php from the folder above their own real one.
for entry in "$wordpress"/*; do
    name=$(basename "$entry")
    case "$name" in
        wp-config.php | wp-content) ;;
        *.php) cp "$entry" "$folder/root/$name" ;;
        wp-admin) cp -r "$entry" "$folder/root/$name" ;;
        *) ln -s "$entry" "$folder/root/$name" ;;
    esac
done
ln -s "$wordpress/wp-content/plugins" "$folder/root/wp-content/plugins"
mkdir -p "$folder/root/wp-content/themes"
# The themes Debian ships (wordpress-theme-twentytwentythree and others), for tests that look at a post on a
# real theme (tests/support/wordpress_theme.php switches to one).
for installed in "$wordpress"/wp-content/themes/*/; do
    [ -d "$installed" ] || continue
    ln -s "${installed%/}" "$folder/root/wp-content/themes/$(basename "$installed")"
done
# Debian's package brings no theme: a plain one of our own shows a post as a reader sees it (its title,
# featured image and content), so that a test can look at the page in a browser.
theme="$folder/root/wp-content/themes/quillforge-plain"
mkdir -p "$theme"
cat >"$theme/style.css" <<'CSS'
/*
Theme Name: Quillforge Plain
Description: The test site's theme: a post's title, featured image and content.
*/
body { font-family: sans-serif; max-width: 720px; margin: 1.5em auto; color: #222; line-height: 1.5; }
img { max-width: 100%; height: auto; }
table { border-collapse: collapse; } td { border-top: 1px solid #ddd; padding: 6px; vertical-align: middle; }
.affiliate-disclosure { color: #555; }
CSS
cat >"$theme/index.php" <<'PHP'
<!DOCTYPE html>
<html <?php language_attributes(); ?>><head><meta charset="<?php bloginfo('charset'); ?>">
<link rel="stylesheet" href="<?php echo esc_url(get_stylesheet_uri()); ?>"><?php wp_head(); ?></head>
<body><p><?php bloginfo('name'); ?></p>
<?php while (have_posts()) : the_post(); ?>
<article><h1><?php the_title(); ?></h1><?php the_post_thumbnail('medium'); ?><?php the_content(); ?></article>
<?php endwhile; ?>
<?php wp_footer(); ?></body></html>
PHP

cat >"$folder/root/wp-config.php" <<CONFIG
<?php
define('DB_NAME', 'wordpress');
define('DB_USER', 'root');
define('DB_PASSWORD', '');
define('DB_HOST', 'localhost:$socket');
define('DB_CHARSET', 'utf8mb4');
define('DB_COLLATE', '');
\$table_prefix = 'wp_';
// Application passwords over plain HTTP.
define('WP_ENVIRONMENT_TYPE', 'local');
define('WP_HOME', '$site');
define('WP_SITEURL', '$site');
define('WP_CONTENT_DIR', '$folder/root/wp-content');
define('WP_CONTENT_URL', '$site/wp-content');
define('DISABLE_WP_CRON', true);
define('AUTOMATIC_UPDATER_DISABLED', true);
define('WP_HTTP_BLOCK_EXTERNAL', true);
define('WP_DEBUG', false);
define('AUTH_KEY', 'test'); define('SECURE_AUTH_KEY', 'test'); define('LOGGED_IN_KEY', 'test');
define('NONCE_KEY', 'test'); define('AUTH_SALT', 'test'); define('SECURE_AUTH_SALT', 'test');
define('LOGGED_IN_SALT', 'test'); define('NONCE_SALT', 'test');
if (!defined('ABSPATH')) { define('ABSPATH', '$folder/root/'); }
require_once ABSPATH . 'wp-settings.php';
CONFIG

for _ in $(seq 1 400); do
    [ -S "$socket" ] && break
    sleep 0.05
done
mariadb --no-defaults --socket="$socket" -u root -e "CREATE DATABASE wordpress CHARACTER SET utf8mb4"

cat >"$folder/install.php" <<'PHP'
<?php
$_SERVER['HTTP_HOST'] = '127.0.0.1';
$_SERVER['REQUEST_URI'] = '/';
define('WP_INSTALLING', true);
require getenv('WP_ROOT') . '/wp-load.php';
require_once ABSPATH . 'wp-admin/includes/upgrade.php';
// The login password is random and never used: only the application password opens the REST API.
wp_install('Sound Picks', 'editor-in-chief', 'editor@example.invalid', false, '', wp_generate_password(24));
update_option('permalink_structure', '');
switch_theme('quillforge-plain');
$made = WP_Application_Passwords::create_new_application_password(1, array('name' => 'quillforge-tests'));
if (is_wp_error($made)) { fwrite(STDERR, $made->get_error_message() . "\n"); exit(1); }
echo "user=editor-in-chief\n";
echo "password=" . $made[0] . "\n";
PHP
WP_ROOT="$folder/root" php "$folder/install.php" >"$folder/run/install.out" 2>"$folder/log/install.log"

setsid php -d upload_max_filesize=32M -d post_max_size=40M -S "127.0.0.1:$port" -t "$folder/root" \
    </dev/null >"$folder/log/php.log" 2>&1 &
php_pid=$!

cat >"$folder/stop" <<STOP
#!/bin/sh
# Ends both servers and removes everything of the site.
kill $php_pid $db_pid 2>/dev/null
for i in \$(seq 1 100); do
    if ! kill -0 $db_pid 2>/dev/null && ! kill -0 $php_pid 2>/dev/null; then break; fi
    sleep 0.05
done
kill -9 $php_pid $db_pid 2>/dev/null
rm -rf "$folder"
exit 0
STOP
chmod +x "$folder/stop"
# The servers go with the test program, also when it is killed.
setsid sh -c "while kill -0 $owner 2>/dev/null && [ -e '$folder/stop' ]; do sleep 1; done; \
[ -e '$folder/stop' ] && '$folder/stop'" </dev/null >/dev/null 2>&1 &

for _ in $(seq 1 200); do
    if curl -s -o /dev/null "$site/?rest_route=/" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
echo "site=$site"
# The install's output holds the user and the application password.
cat "$folder/run/install.out"
rm -f "$folder/run/install.out"
