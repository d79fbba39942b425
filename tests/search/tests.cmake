# The geocoding, POI and user-POI commands are run by their tests as a user
# would run them: building the test program builds them.
add_dependencies(${t} trovika_geocode trovika_poi_near trovika_user_pois)
