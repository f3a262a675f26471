"""Generators for the street game's pictures and levels (see make_game_assets.py)."""
