"""The demo's five screens as its tests see them, in a browser or in a Linux
window: the size of its picture and which screen a picture shows, by
colours only that screen has (from the shipped pictures and the screens'
clear colours), as tests/support/showreel_screens.cpp tells them apart."""

WIDTH, HEIGHT = 725, 683


def near(p, q, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p[:3], q))


def screen_shown(picture):
    """0 to 4, or -1 for none of them."""
    if picture.width < WIDTH or picture.height < HEIGHT:
        return -1
    at = picture.at
    if near(at(20, 300), (0, 0, 0), 0) and near(at(385, 330), (112, 74, 46), 6):
        return 0
    if near(at(60, 45), (0, 0, 0), 0) and near(at(140, 45), (24, 34, 84), 14):
        return 1
    if near(at(700, 250), (112, 25, 103), 0):
        return 2
    if near(at(700, 100), (250, 130, 0), 0) and near(at(20, 600), (250, 130, 0), 0):
        return 3
    if near(at(700, 600), (100, 100, 100), 0):
        return 4
    return -1
